// The car a command names: by its identifier, a unique start of it (any letter case),
// or its exact name. Only a stored car's own identifier is ever used afterwards, so
// the text cannot reach a path.
#pragma once

#include <string>

#include "storage/CarObject.h"

namespace cli {

struct CarChoice {
  CarObjectPtr car;
  std::string error;  // when no car: what is wrong
  int status = 0;     // and the exit status: 1 for an identifier no car has, 2 for text that names none or several
};
CarChoice chooseCar(const std::string& text);

}  // namespace cli
