#include "sim/i2c_eeprom.h"

namespace sim {

namespace {

constexpr I2cType kTypes[] = {
    // name     size   page block two bytes
    {"24C02", 256, 8, 0, false},
    {"24C04", 512, 16, 1, false},
    {"24C08", 1024, 16, 2, false},
    {"24C16", 2048, 16, 3, false},
    {"24C32", 4096, 32, 0, true},
    {"24C65", 8192, 64, 0, true},  // 64-byte page recalled from the 24C65 sheet
    {"24C128", 16384, 64, 0, true},
    {"24C256", 32768, 64, 0, true},
    {"24C512", 65536, 128, 0, true},
};

constexpr uint8_t kDeviceCode = 0xA;  // 1010 in the top four bits of the select byte

}  // namespace

std::span<const I2cType> i2c_types() { return kTypes; }

const I2cType* i2c_type(std::string_view name) {
  for (const I2cType& t : kTypes)
    if (t.name == name) return &t;
  return nullptr;
}

I2cEeprom::I2cEeprom(const I2cType& type) : SerialChip(type.size, 0xFF), type_(type) {}

void I2cEeprom::pins_changed(const SocketPins& p, Time now) {
  if (pending_ && now >= busy_until_) commit();
  if (p.vcc != vcc_) {
    if (p.vcc) {
      vcc_ = true;
      scl_edge_ = now;
      power_reset();
    } else {
      power_off(now);
    }
  }
  if (!vcc_) {
    scl_ = p.clock;
    sda_ = p.data;
    return;
  }
  wp_ = p.pin7;
  const bool scl = p.clock;
  const bool sda = p.data && out_;
  if (scl == scl_ && sda == sda_) return;

  if (scl != scl_) {
    if (scl && sda != sda_) {
      // Data must be set up before the clock rises; take it as set up.
      note(now, false, "SDA changed together with SCL's rising edge");
      sda_ = sda;
    }
    scl_ = scl;
    if (scl) {
      rose(now);
    } else {
      fell(now);  // a data change with the falling edge is a change while SCL is low
      sda_ = p.data && out_;
    }
    return;
  }
  sda_ = sda;
  if (scl_) sda ? stop(now) : start(now);
}

void I2cEeprom::power_off(Time now) {
  if (pending_ && now < busy_until_) {
    note(now, true, "power removed during the write cycle");
    for (auto& b : page_) b = 0xFF;  // erased but not yet written
    commit();
  }
  vcc_ = false;
  power_reset();
}

// Powered up (and left so by power loss): idle, SDA released, no write cycle, the
// address pointer at 0.
void I2cEeprom::power_reset() {
  pending_ = false;
  out_ = true;
  state_ = State::Idle;
  pointer_ = 0;
}

void I2cEeprom::start(Time now) {
  if (state_ == State::Writing && loaded_count_ > 0)
    note(now, false, "repeated START after data bytes: nothing written");
  state_ = State::Device;
  receiving_ = true;
  bit_ = 0;
  shift_ = 0;
  out_ = true;
}

void I2cEeprom::stop(Time now) {
  if (state_ == State::Writing && loaded_count_ > 0) {
    if (bit_ > 1) {
      // The STOP came inside a byte, not right after an acknowledge.
      note(now, false, "STOP inside a data byte: nothing written");
    } else {
      pointer_ = page_base_ + page_off_;
      if (!wp_ || wp_upper_half_) {
        if (wp_) {  // only the lower half stays writable
          for (uint16_t i = 0; i < type_.page; ++i)
            if (page_base_ + i >= type_.size / 2) loaded_[i] = false;
        }
        pending_ = true;
        busy_until_ = now + cycle_time(write_ns_);
      }
    }
  }
  state_ = State::Idle;
  receiving_ = true;
  bit_ = 0;
  out_ = true;
}

void I2cEeprom::rose(Time now) {
  if (now - scl_edge_ < min_low_) note(now, false, "SCL low shorter than the bus allows");
  scl_edge_ = now;
  if (state_ == State::Idle || state_ == State::Ignore) return;
  if (!receiving_) {
    if (bit_ < 8) {
      ++bit_;
    } else if (bit_ == 8) {
      master_ack_ = !sda_;  // the master pulls SDA low for another byte
      bit_ = 9;
    }
    return;
  }
  if (bit_ < 8) {
    shift_ = static_cast<uint8_t>(shift_ << 1 | (sda_ ? 1 : 0));
    if (++bit_ == 8) byte_done(now);
  } else if (bit_ == 8) {
    bit_ = 9;  // the acknowledge clock
  }
}

void I2cEeprom::fell(Time now) {
  if (now - scl_edge_ < min_high_) note(now, false, "SCL high shorter than the bus allows");
  scl_edge_ = now;
  if (state_ == State::Idle || state_ == State::Ignore) return;
  if (receiving_) {
    if (bit_ == 8) {
      out_ = false;  // acknowledge through the 9th clock
    } else if (bit_ == 9) {
      out_ = true;
      bit_ = 0;
      shift_ = 0;
      if (state_ == State::Reading) {
        receiving_ = false;
        load_tx();
        out_ = (tx_ & 0x80) != 0;
      }
    }
    return;
  }
  if (bit_ < 8) {
    out_ = ((tx_ >> (7 - bit_)) & 1) != 0;
  } else if (bit_ == 8) {
    out_ = true;  // the master acknowledges
  } else {
    bit_ = 0;
    if (master_ack_) {
      load_tx();
      out_ = (tx_ & 0x80) != 0;
    } else {
      state_ = State::Ignore;  // no acknowledge: the master ends the read
      out_ = true;
    }
  }
}

void I2cEeprom::byte_done(Time now) {
  const uint8_t b = shift_;
  switch (state_) {
    case State::Device: {
      const uint8_t select = (b >> 1) & 7;
      const uint8_t pins = (7u << type_.block_bits) & 7;  // select bits that are address pins
      if ((b >> 4) != kDeviceCode || (select & pins) != (address_pins_ & pins) || busy(now)) {
        state_ = State::Ignore;  // not for us, or busy writing: no acknowledge
        return;
      }
      block_ = select & ((1u << type_.block_bits) - 1);
      if (b & 1) {
        state_ = State::Reading;
        if (type_.block_bits) pointer_ = (uint32_t{block_} << 8) | (pointer_ & 0xFF);
      } else {
        state_ = type_.two_address_bytes ? State::WordHigh : State::WordLow;
      }
      loaded_count_ = 0;
      return;
    }
    case State::WordHigh:
      high_ = b;
      state_ = State::WordLow;
      return;
    case State::WordLow: {
      const uint32_t upper = type_.two_address_bytes ? high_ : block_;
      pointer_ = ((upper << 8) | b) & (type_.size - 1);
      page_base_ = pointer_ & ~uint32_t{type_.page - 1u};
      page_off_ = static_cast<uint16_t>(pointer_ & (type_.page - 1u));
      loaded_.fill(false);
      state_ = State::Writing;
      return;
    }
    case State::Writing:
      page_[page_off_] = b;
      loaded_[page_off_] = true;
      page_off_ = static_cast<uint16_t>((page_off_ + 1) % type_.page);
      ++loaded_count_;
      return;
    default:
      return;
  }
}

void I2cEeprom::load_tx() {
  tx_ = static_cast<uint8_t>(cells_.read_out(pointer_));
  pointer_ = (pointer_ + 1) & (type_.size - 1);
}

void I2cEeprom::commit() {
  for (uint16_t i = 0; i < type_.page; ++i)
    if (loaded_[i]) cells_.write(page_base_ + i, page_[i]);
  loaded_.fill(false);
  pending_ = false;
}

}  // namespace sim
