// The computer's own serial ports, from the kernel's device tree (sysfs, through libudev).
#pragma once

#include <vector>

#include "lib/result.hh"
#include "terminal/port_discovery.hh"

namespace zelvora::terminal {

// Every tty device backed by hardware (USB adapters /dev/ttyUSB*, /dev/ttyACM*, on-board UARTs
// /dev/ttyS* that have a chip behind them, Bluetooth /dev/rfcomm*...), named by its device path,
// in the kernel's order. USB ports carry vendor and product ids and the device's texts. Fails
// with the system's error text when the device tree cannot be read.
Result<std::vector<SerialPortInfo>> enumerate_system_serial_ports();

}  // namespace zelvora::terminal
