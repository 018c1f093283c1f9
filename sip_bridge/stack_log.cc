#include "sip_bridge/stack_log.hh"

#include <sofia-sip/su_log.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

extern "C" {
// The library's per-module logs; exported by it though no public header declares them.
extern su_log_t nua_log[], nta_log[], tport_log[], soa_log[], iptsec_log[], sresolv_log[];
}

namespace zelvora::sip {
namespace {

constexpr unsigned kWarningLevel = 3;

bool header_at(std::string_view text, std::size_t at, std::string_view name) {
  if (text.size() - at < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  std::size_t p = at + name.size();
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  return p < text.size() && text[p] == ':';
}

void redacting_logger(void* /*stream*/, char const* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  std::vector<char> line(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(line.data(), line.size(), format, ap);
  const std::string safe = redact_credentials(std::string_view(line.data(), static_cast<std::size_t>(n)));
  std::fputs(safe.c_str(), stderr);
}

}  // namespace

std::string redact_credentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const bool line_start = i == 0 || text[i - 1] == '\n';
    const std::size_t at = i;
    if (line_start && (header_at(text, at, "authorization") ||
                       header_at(text, at, "proxy-authorization"))) {
      const std::size_t colon = text.find(':', at);
      out.append(text.substr(i, colon + 1 - i));
      out.append(" <redacted>");
      std::size_t end = text.find('\n', colon);
      // Folded continuation lines belong to the same header.
      while (end != std::string_view::npos && end + 1 < text.size() &&
             (text[end + 1] == ' ' || text[end + 1] == '\t'))
        end = text.find('\n', end + 1);
      if (end == std::string_view::npos) return out;
      if (end > 0 && text[end - 1] == '\r') out.push_back('\r');
      i = end;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void install_stack_log() {
  su_log_t* logs[] = {su_log_default, nua_log, nta_log, tport_log, soa_log, iptsec_log, sresolv_log};
  for (su_log_t* log : logs) {
    su_log_redirect(log, redacting_logger, nullptr);
    su_log_set_level(log, kWarningLevel);
  }
}

}  // namespace zelvora::sip
