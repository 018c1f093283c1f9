// Serial port discovery: what the computer has, in natural order, for the terminal dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::terminal {

enum class PortType { usb, pci, bluetooth, unknown };

struct SerialPortInfo {
  std::string port_name;
  PortType port_type = PortType::unknown;
  std::optional<std::uint16_t> vid;
  std::optional<std::uint16_t> pid;
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
};

// Keys port_name, port_type, vid, pid, serial_number, manufacturer, product, in that order.
Json to_json(const SerialPortInfo& info);

// Lists the ports the system has, in its own order, or fails with the enumeration's error text.
using PortEnumerator = std::function<Result<std::vector<SerialPortInfo>>()>;

// The ports of `enumerate`, the USB facts kept only for USB ports, stably sorted with
// order_ports_by_com_number. No ports give an empty list. Fails with
// "تعذر قراءة منافذ الاتصال: {error}".
Result<std::vector<SerialPortInfo>> list_terminal_ports(const PortEnumerator& enumerate);

}  // namespace zelvora::terminal
