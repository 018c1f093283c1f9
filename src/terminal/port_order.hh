// The natural order of serial port names: COM ports by number (COM2 before COM10), and device
// paths of one family by their number (/dev/ttyUSB2 before /dev/ttyUSB10); anything else by
// the bytes of the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvora::terminal {

// The COM number of a port name: trimmed, upper-cased, every leading "COM" removed, then an
// unsigned 32-bit decimal with an optional "+". "com7 " gives 7, "COMCOM4" 4, "COM3a" nothing.
std::optional<std::uint32_t> parse_com_port_number(std::string_view name);

// Whether the port named `a` goes before the one named `b`. Two COM names compare by number; two
// names without COM number that end in digits and share what comes before the digits compare by
// those digits; everything else compares by the names' bytes as reported.
bool order_ports_by_com_number(std::string_view a, std::string_view b);

}  // namespace zelvora::terminal
