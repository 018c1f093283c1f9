// The libudev side of port discovery: the only file that talks to libudev.
#include <libudev.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "terminal/system_ports.hh"

namespace zelvora::terminal {
namespace {

// One overload per handle type lets a single deleter serve all three pointers; unique_ptr does not
// call it for null.
struct UdevUnref {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevUnref>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, UdevUnref>;
using DevicePtr = std::unique_ptr<udev_device, UdevUnref>;

// libudev keeps ownership of the returned text, so it is copied. A missing attribute and an empty
// one both give nothing.
std::optional<std::string> attribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Accepts bare hexadecimal that fits 16 bits and is used up to its last character: "0403" gives
// 1027, while "10000" overflows and "04g3" stops at the g, so both give nothing.
std::optional<std::uint16_t> hex_id(udev_device* device, const char* name) {
  const auto text = attribute(device, name);
  if (!text) return std::nullopt;
  std::uint16_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value, 16);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Consoles, pseudo-terminals and /dev/tty live under the virtual tree and have no parent device;
// the 8250 driver also registers UART slots with no chip behind them (type 0).
bool backed_by_hardware(udev_device* tty) {
  if (udev_device_get_parent(tty) == nullptr) return false;
  const char* type = udev_device_get_sysattr_value(tty, "type");
  // A tty without the attribute still counts as hardware; only an explicit "0" rules it out.
  return type == nullptr || std::string_view(type) != "0";
}

// USB is tried first because a USB controller often sits on the PCI bus itself, so an adapter can
// have a pci ancestor too and would otherwise be labelled pci. The parent handles are borrowed
// from `tty` and must not be unreferenced here. With no match the type stays unknown.
void fill_kind(udev_device* tty, SerialPortInfo& info) {
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device")) {
    info.port_type = PortType::usb;
    info.vid = hex_id(usb, "idVendor");
    info.pid = hex_id(usb, "idProduct");
    info.serial_number = attribute(usb, "serial");
    info.manufacturer = attribute(usb, "manufacturer");
    info.product = attribute(usb, "product");
  } else if (udev_device_get_parent_with_subsystem_devtype(tty, "pci", nullptr) != nullptr) {
    info.port_type = PortType::pci;
  } else if (udev_device_get_parent_with_subsystem_devtype(tty, "bluetooth", nullptr) != nullptr) {
    info.port_type = PortType::bluetooth;
  }
}

// Nothing means "skip this entry", not a failure: a device unplugged between the scan and this
// lookup does not spoil the whole listing.
std::optional<SerialPortInfo> describe(udev* context, const char* syspath) {
  const DevicePtr tty(udev_device_new_from_syspath(context, syspath));
  if (!tty || !backed_by_hardware(tty.get())) return std::nullopt;
  const char* node = udev_device_get_devnode(tty.get());
  if (node == nullptr) return std::nullopt;
  SerialPortInfo info;
  info.port_name = node;
  fill_kind(tty.get(), info);
  return info;
}

}  // namespace

Result<std::vector<SerialPortInfo>> enumerate_system_serial_ports() {
  const UdevPtr context(udev_new());
  // The ENOMEM fallback keeps an unset errno from producing the text for success.
  if (!context) return fail(std::strerror(errno != 0 ? errno : ENOMEM));
  const EnumeratePtr scan(udev_enumerate_new(context.get()));
  if (!scan) return fail(std::strerror(ENOMEM));
  // libudev reports failure as a negative errno value, hence the sign change for strerror.
  if (const int rc = udev_enumerate_add_match_subsystem(scan.get(), "tty"); rc < 0) {
    return fail(std::strerror(-rc));
  }
  if (const int rc = udev_enumerate_scan_devices(scan.get()); rc < 0) {
    return fail(std::strerror(-rc));
  }
  std::vector<SerialPortInfo> ports;
  udev_list_entry* entry = nullptr;
  // The entries belong to `scan`, which must outlive the loop; their names are the sysfs paths
  // that describe() looks up.
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
    if (auto info = describe(context.get(), udev_list_entry_get_name(entry))) {
      ports.push_back(std::move(*info));
    }
  }
  return ports;
}

}  // namespace zelvora::terminal
