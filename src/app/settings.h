// The settings file "tarnset.dat", written on File/Exit and never read back.
#pragma once

void settings_write();

