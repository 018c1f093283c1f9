// The opener plugin: scope check, then the desktop handler started without a shell.
//
// Threads: call() may run on any worker; each started handler is reaped by a detached thread of
// its own so that no zombie is left and no worker waits for a browser to close.
#include "shell/plugins/opener_plugin.hh"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "config/capability_table.hh"
#include "lib/args.hh"

extern char** environ;

namespace zelvora::shell {

namespace {

// "*" matches any run of characters (also none); every other character matches itself.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The JavaScript that sends link clicks meant for a new window to open_url.
constexpr std::string_view kLinkClickScript = R"js(
window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  var start = event.target;
  var link = start && typeof start.closest === 'function' ? start.closest('a[href]') : null;
  if (!link) return;
  var newWindow = link.getAttribute('target') === '_blank' || event.ctrlKey || event.shiftKey;
  if (!newWindow) return;
  var url;
  try { url = new URL(link.getAttribute('href'), document.baseURI); } catch (e) { return; }
  if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
  event.preventDefault();
  window.__ZELVORA__.invoke('plugin:opener|open_url', { url: url.href }).catch(function (error) {
    console.error(error);
  });
});
)js";

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(std::string program) : program_(std::move(program)) {}

  std::string_view name() const override { return "opener"; }
  std::string init_script() const override { return std::string(kLinkClickScript); }

  std::optional<Result<Json>> call(std::string_view command, const Json& args,
                                   const Caller&) override {
    try {
      if (command == "open_url") return open_url(ArgReader(args, "open_url").text("url"));
      if (command == "reveal_item_in_dir") {
        return reveal(ArgReader(args, "reveal_item_in_dir").text("path"));
      }
      return std::nullopt;
    } catch (const DecodeError& e) {
      return Result<Json>(fail(e.what()));
    }
  }

 private:
  Result<Json> open_url(const std::string& url) {
    if (!opener_scope_allows(url)) return fail("Not allowed to open url " + url);
    return start(url);
  }

  Result<Json> reveal(const std::string& path) {
    const std::filesystem::path item(path);
    std::error_code ec;
    if (!item.is_absolute() || !std::filesystem::exists(item, ec)) {
      return fail("cannot reveal " + path + ": no such file or folder");
    }
    return start(item.parent_path().string());
  }

  // Starts `program_ argument` and leaves it running.
  Result<Json> start(const std::string& argument) {
    std::vector<char*> argv{const_cast<char*>(program_.c_str()),
                            const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return fail("cannot start " + program_ + ": " + std::strerror(rc));
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return Json(nullptr);
  }

  const std::string program_;
};

}  // namespace

bool opener_scope_allows(std::string_view url) {
  for (std::string_view pattern : config::opener_scope()) {
    if (glob_matches(pattern, url)) return true;
  }
  return false;
}

std::unique_ptr<Plugin> make_opener_plugin(std::string program) {
  return std::make_unique<OpenerPlugin>(std::move(program));
}

}  // namespace zelvora::shell
