// Routines not written yet: they do nothing.
#include "chips/serial/serial.h"

// These definitions share their external names with working routines such as pic_read in
// pic16.cpp, so linking both into one program gives duplicate definitions.
void pic_read() {}
void pic_program() {}
void pic_verify() {}
void pic_erase() {}
void pic_show_config() {}
void pic12_read() {}
void pic12_program() {}
void pic12_verify() {}
void pic12_show_config() {}
void i2c_read_small() {}
void i2c_read_large() {}
void i2c_program_small() {}
void i2c_program_large() {}
void i2c_verify_small() {}
void i2c_verify_large() {}
void mw_read() {}
void mw_program() {}
