#include "apps/Translate.h"

namespace apps {
namespace {

std::string& CurrentLanguage() {
  static std::string code = "en";
  return code;
}

}  // namespace

void SetLanguage(std::string_view code) { CurrentLanguage() = std::string(code.substr(0, 2)); }

std::string Language() { return CurrentLanguage(); }

std::string Translate(std::string_view english) { return std::string(english); }

std::string Translate(std::string_view /*domain*/, std::string_view english) {
  return std::string(english);
}

}  // namespace apps
