/*
 * Turns what a port enumerator reports into the sorted list for display. list_terminal_ports runs
 * the enumerator, strips USB facts from ports of other types and sorts by name, while to_json
 * renders one entry. Nothing is kept between calls, so a new listing means a new enumeration.
 */
#include "terminal/port_discovery.hh"

#include <utility>

#include "terminal/port_order.hh"

namespace zelvora::terminal {
namespace {

const char* port_type_text(PortType type) {
  switch (type) {
    case PortType::usb:
      return "usb";
    case PortType::pci:
      return "pci";
    case PortType::bluetooth:
      return "bluetooth";
    case PortType::unknown:
      break;
  }
  return "unknown";
}

// An absent value becomes an explicit null, so its key stays in the object.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

SerialPortInfo without_usb_facts_unless_usb(SerialPortInfo info) {
  if (info.port_type != PortType::usb) {
    info.vid.reset();
    info.pid.reset();
    info.serial_number.reset();
    info.manufacturer.reset();
    info.product.reset();
  }
  return info;
}

// A plain stable insertion sort: the mixed rule (numbers for some pairs, bytes for others) is not
// a strict weak order, which std::stable_sort requires; this sort only needs a yes/no per pair.
void sort_by_port_name(std::vector<SerialPortInfo>& ports) {
  for (std::size_t i = 1; i < ports.size(); ++i) {
    // `j` walks left past the ports that must follow this one. With ttyUSB1, ttyUSB10, ttyUSB2 and
    // i = 2, it passes ttyUSB10 and stops at 1, so ttyUSB10 shifts to slot 2. Equal names stop the
    // walk, which keeps their order.
    std::size_t j = i;
    while (j > 0 && order_ports_by_com_number(ports[i].port_name, ports[j - 1].port_name)) --j;
    if (j == i) continue;
    SerialPortInfo moving = std::move(ports[i]);
    for (std::size_t k = i; k > j; --k) ports[k] = std::move(ports[k - 1]);
    ports[j] = std::move(moving);
  }
}

}  // namespace

Json to_json(const SerialPortInfo& info) {
  return Json{{"port_name", info.port_name},
              {"port_type", port_type_text(info.port_type)},
              {"vid", or_null(info.vid)},
              {"pid", or_null(info.pid)},
              {"serial_number", or_null(info.serial_number)},
              {"manufacturer", or_null(info.manufacturer)},
              {"product", or_null(info.product)}};
}

Result<std::vector<SerialPortInfo>> list_terminal_ports(const PortEnumerator& enumerate) {
  Result<std::vector<SerialPortInfo>> found = enumerate();
  if (!found) return fail("تعذر قراءة منافذ الاتصال: " + found.error());
  std::vector<SerialPortInfo> ports;
  ports.reserve(found->size());
  // Entries are moved out of `found`, so its elements must not be read after this loop.
  for (SerialPortInfo& info : *found) ports.push_back(without_usb_facts_unless_usb(std::move(info)));
  sort_by_port_name(ports);
  return ports;
}

}  // namespace zelvora::terminal
