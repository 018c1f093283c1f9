// Port discovery: the injected list comes back naturally ordered with only the facts its kind
// has, failures carry the enumeration's text, and the system's own list can be read.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "lib/command_schemas.hh"
#include "pseudo_terminal.hh"
#include "terminal/system_ports.hh"
#include "terminal_rows.hh"

namespace zelvora::terminal {
namespace {

using testing::PseudoTerminal;
using testing::TerminalRows;

// The closure holds its own copy of the list and hands out a fresh copy on each run, so one
// TerminalRows can be asked several times and gets the same ports in the same order.
PortEnumerator listing(std::vector<SerialPortInfo> ports) {
  return [ports] { return Result<std::vector<SerialPortInfo>>(ports); };
}

// Sets the name alone; the kind and the USB facts keep their defaults until a test fills them in.
SerialPortInfo named(std::string name) {
  SerialPortInfo info;
  info.port_name = std::move(name);
  return info;
}

std::vector<std::string> names_of(const Json& list) {
  std::vector<std::string> names;
  for (const Json& port : list) names.push_back(port.at("port_name").get<std::string>());
  return names;
}

// The names go in shuffled, so the expected order can only come from sorting. Device paths lead
// because '/' sorts before 'C', ttyUSB2 comes before ttyUSB10 because 2 is less than 10, and COM2
// stays ahead of com2 because the two tie on number and COM2 was listed first.
TEST(PortList, MixedLinuxAndComNamesInNaturalOrder) {
  std::vector<SerialPortInfo> ports;
  for (const char* name : {"/dev/ttyUSB10", "COM10", "/dev/ttyS1", "COM2", "/dev/ttyUSB2", "com2",
                           "/dev/ttyACM0", "COM1", "/dev/ttyS0", "/dev/rfcomm0"}) {
    ports.push_back(named(name));
  }
  TerminalRows rows(listing(ports));
  EXPECT_EQ(
      names_of(rows.call("list_terminal_ports")),
      (std::vector<std::string>{"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1",
                                "/dev/ttyUSB2", "/dev/ttyUSB10", "COM1", "COM2", "com2", "COM10"}));
}

// COM3 and com3 compare as equal, so the sort has to be stable. Running both spellings first in
// turn rules out a hidden tie-break on letter case, which would pass one order and fail the other.
TEST(PortList, SameComNumberKeepsEnumerationOrder) {
  for (const auto& order :
       {std::vector<std::string>{"COM3", "com3"}, std::vector<std::string>{"com3", "COM3"}}) {
    std::vector<SerialPortInfo> ports;
    for (const std::string& name : order) ports.push_back(named(name));
    // COM10 goes in at the front and is expected at the back, so a list returned unsorted fails
    // here.
    ports.insert(ports.begin(), named("COM10"));
    TerminalRows rows(listing(ports));
    std::vector<std::string> expected = order;
    expected.push_back("COM10");
    EXPECT_EQ(names_of(rows.call("list_terminal_ports")), expected);
  }
}

// Comparing the dumped text instead of the parsed values makes the order of the keys part of the
// check. The ids come out as decimal numbers: 0x0403 is 4 * 256 + 3 = 1027 and 0x6001 is 24577.
// The serial number was not set, so even the USB port reports it as null.
TEST(PortList, UsbFactsOnlyForUsbPortsInKeyOrder) {
  SerialPortInfo usb = named("/dev/ttyUSB0");
  usb.port_type = PortType::usb;
  usb.vid = 0x0403;
  usb.pid = 0x6001;
  usb.manufacturer = "FTDI";
  usb.product = "FT232R USB UART";
  SerialPortInfo bluetooth = named("/dev/rfcomm0");
  bluetooth.port_type = PortType::bluetooth;
  bluetooth.vid = 1;  // whatever the enumeration said, a non-USB port reports none
  bluetooth.product = "headset";
  SerialPortInfo pci = named("/dev/ttyS4");
  pci.port_type = PortType::pci;

  // The USB port is given first and expected last, since rfcomm0, ttyS4 and ttyUSB0 is their
  // sorted order.
  TerminalRows rows(listing({usb, bluetooth, pci}));
  const Json list = rows.call("list_terminal_ports");
  EXPECT_EQ(list.dump(),
            R"([{"port_name":"/dev/rfcomm0","port_type":"bluetooth","vid":null,"pid":null,)"
            R"("serial_number":null,"manufacturer":null,"product":null},)"
            R"({"port_name":"/dev/ttyS4","port_type":"pci","vid":null,"pid":null,)"
            R"("serial_number":null,"manufacturer":null,"product":null},)"
            R"({"port_name":"/dev/ttyUSB0","port_type":"usb","vid":1027,"pid":24577,)"
            R"("serial_number":null,"manufacturer":"FTDI","product":"FT232R USB UART"}])");
}

// An empty enumeration is a success: the answer is an empty array, neither null nor an error text.
TEST(PortList, NoPortsIsAnEmptyList) {
  TerminalRows rows(listing({}));
  EXPECT_EQ(rows.call("list_terminal_ports"), Json::array());
}

// The leading "!" is added by TerminalRows::call to mark an error; the text after the colon must
// be the enumeration's own, unchanged.
TEST(PortList, EnumerationFailureCarriesItsText) {
  TerminalRows rows([] { return Result<std::vector<SerialPortInfo>>(fail("Permission denied")); });
  EXPECT_EQ(rows.call("list_terminal_ports"), Json("!تعذر قراءة منافذ الاتصال: Permission denied"));
}

// Feeds the listed names straight back into a command that opens them, so a name altered on its
// way through the list would fail to open. The loop follows the returned order, so it does not
// matter how the two paths sort.
TEST(PortList, ListedPseudoTerminalsOpenByTheirListedNames) {
  PseudoTerminal first;
  PseudoTerminal second;
  TerminalRows rows(listing({named(second.path()), named(first.path())}));
  for (const std::string& name : names_of(rows.call("list_terminal_ports"))) {
    EXPECT_EQ(rows.call("test_terminal_connection", {{"portName", name}, {"baudRate", 115200}}),
              Json("تم فتح المنفذ " + name + " بسرعة 115200 بنجاح"));
  }
}

// What this machine has varies; the list must read, name device paths and leave out the
// pseudo-terminals and consoles that have no hardware behind them.
TEST(SystemPorts, ListsHardwareDevicePaths) {
  // Kept open while the system is enumerated, so that a live pseudo-terminal exists that could
  // wrongly turn up in the list.
  PseudoTerminal line;
  const Result<std::vector<SerialPortInfo>> ports = enumerate_system_serial_ports();
  ASSERT_TRUE(ports.ok()) << ports.error();
  for (const SerialPortInfo& port : ports.value()) {
    EXPECT_TRUE(port.port_name.starts_with("/dev/")) << port.port_name;
    EXPECT_NE(port.port_name, line.path());
    // "/dev/tty" is eight characters long, so index 8 is the first one after it: '1' in /dev/tty1
    // marks a virtual console, 'S' in /dev/ttyS0 does not. The cast is needed because isdigit is
    // undefined for negative char values.
    const bool virtual_console = port.port_name.size() > 8 &&
                                 port.port_name.starts_with("/dev/tty") &&
                                 std::isdigit(static_cast<unsigned char>(port.port_name[8]));
    EXPECT_FALSE(virtual_console || port.port_name == "/dev/console" ||
                 port.port_name == "/dev/tty" || port.port_name == "/dev/ptmx")
        << port.port_name;
    // A USB port may or may not have a vendor id, so only its absence on the other kinds is
    // checked.
    if (port.port_type != PortType::usb) {
      EXPECT_FALSE(port.vid.has_value()) << port.port_name;
    }
  }
}

// Comparing the whole vector pins both the count and the order: a missing, repeated or moved row
// fails. No command runs, so the default empty enumerator is enough.
TEST(TerminalRowsTable, HoldsTheSevenTerminalCommandsOnce) {
  TerminalRows rows;
  std::vector<std::string> names;
  for (const CommandRow& row : rows.table()) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"list_terminal_ports", "connect_terminal",
                                             "disconnect_terminal", "terminal_connection_status",
                                             "test_terminal_connection", "terminal_write_hex",
                                             "terminal_write_test"}));
}

}  // namespace
}  // namespace zelvora::terminal
