#include "terminal/port_order.hh"

#include <limits>
#include <string>

#include "lib/unicode_text.hh"

namespace zelvora::terminal {
namespace {

// Digits only (an optional leading "+"), fitting in 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A Linux device name split into its family and number: "/dev/ttyUSB10" is ("/dev/ttyUSB", 10).
struct DeviceNumber {
  std::string_view family;
  std::uint32_t number;
};

std::optional<DeviceNumber> parse_device_number(std::string_view name) {
  if (parse_com_port_number(name)) return std::nullopt;
  std::size_t digits_at = name.size();
  while (digits_at > 0 && name[digits_at - 1] >= '0' && name[digits_at - 1] <= '9') --digits_at;
  if (digits_at == 0 || digits_at == name.size()) return std::nullopt;
  const auto number = parse_u32(name.substr(digits_at));
  if (!number) return std::nullopt;
  return DeviceNumber{name.substr(0, digits_at), *number};
}

}  // namespace

std::optional<std::uint32_t> parse_com_port_number(std::string_view name) {
  // Upper-casing only ASCII is enough: no other letter upper-cases to C, O, M or a digit.
  const std::string upper = ascii_upper(trim_unicode_whitespace(name));
  std::string_view rest = upper;
  if (!rest.starts_with("COM")) return std::nullopt;
  while (rest.starts_with("COM")) rest.remove_prefix(3);
  return parse_u32(rest);
}

bool order_ports_by_com_number(std::string_view a, std::string_view b) {
  const auto com_a = parse_com_port_number(a);
  const auto com_b = parse_com_port_number(b);
  if (com_a && com_b) return *com_a < *com_b;
  const auto dev_a = parse_device_number(a);
  const auto dev_b = parse_device_number(b);
  if (dev_a && dev_b && dev_a->family == dev_b->family) return dev_a->number < dev_b->number;
  return a < b;  // std::string_view compares as unsigned bytes
}

}  // namespace zelvora::terminal
