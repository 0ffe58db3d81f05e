#include "app/batch/result.h"

const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Failed: return "failed";
    case Outcome::Unstable: return "unstable";
  }
  return "failed";
}

// Reads that disagreed make a read unstable unless something else failed as well.
Outcome BatchResult::outcome() const {
  if (failure) return Outcome::Failed;
  if (!unstable.empty()) return Outcome::Unstable;
  return status == 0 ? Outcome::Ok : Outcome::Failed;
}
