// The chip in the socket. On the simulated board the socket follows the selected
// device; real boards ignore this.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The catalogue name of a --socket type as typed (any case; the first word of a name
// with a space will do). "" when no simulated chip has that type.
std::string socket_type(std::string_view typed);
// The types, for a message: "27C32, 2732, ...".
std::string socket_type_list();

// The FILE of a --socket=TYPE[:FILE] value; "" when it names none.
std::string socket_file_of(std::string_view value);

// The Device menu selected this catalogue device.
void socket_select(std::string_view device_name);

}  // namespace platform
