// File commands: Intel HEX, S-record, binary; viewer and checksum.
#pragma once

void hex_load();
void hex_save();
void srec_load();
void bin_load();
void bin_save();
void buffer_view();
void buffer_checksum();
