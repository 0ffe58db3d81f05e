// The JSON of --json: one object a line, for scripts. The fields are described in the
// manual page (section JSON OUTPUT).
#pragma once
#include <string>

#include "app/batch/device_lookup.h"
#include "app/batch/result.h"

// The result of a command, as one line (with its line end).
std::string result_json(const BatchResult& result);
// A device of "tarn devices", as one line.
std::string device_json(const BatchDevice& device);
// "tarn info DEVICE": the device's fields with the "key: value" lines of its text
// (keys that come more than once, such as the wiring, as lists).
std::string info_json(const BatchDevice& device, const std::string& info_text);
