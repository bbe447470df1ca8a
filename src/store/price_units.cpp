/*
 * Turns price unit codes into display text and reads the unit weight held as digits at the end of
 * a remarks field. The checked weight function tests the digits first and then hands over to the
 * plain unpacker, which does no checking itself.
 */
#include "store/price_units.h"

#include "shared/ansi_codec.h"

namespace kv {

// The texts are built five characters wide, blanks included, so with keepPadding they line up in a
// column.
std::string PriceUnitText(std::uint8_t priceUnit, bool upperCase, bool keepPadding) {
  std::string text;
  switch (priceUnit) {
    case puEach:
      text = "Each ";
      break;
    case pu100:
      text = "100  ";
      break;
    case puLb:
      text = "Lb.  ";
      break;
    case puCWT:
      text = "CWT  ";
      break;
    case puFt:
      text = "Foot ";
      break;
    case puSqFt:
      text = "Sq Ft";
      break;
    default:
      text = "Error";
      break;
  }
  if (upperCase) text = AsciiUpperCase(text);
  if (!keepPadding) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void UnpackMiscItemWeightFromRemarks(const remarks_type& remarks, int& wholePounds, int& hundredths,
                                     double& weight) {
  // Positions count from 1, as in the header's description, hence the minus 1. A blank gives 32 -
  // 48 = -16.
  auto digit = [&remarks](int position) {
    return static_cast<int>(static_cast<unsigned char>(remarks[position - 1])) - '0';
  };
  // Digits "012550" give 125 pounds and 50 hundredths, so weight becomes 125.5.
  wholePounds = digit(25) * 1000 + digit(26) * 100 + digit(27) * 10 + digit(28);
  hundredths = digit(29) * 10 + digit(30);
  weight = wholePounds + hundredths / 100.0;
}

double MiscItemUnitWeightFromRemarks(const remarks_type& remarks) {
  for (int position = 25; position <= kRemarksWidth; ++position) {
    const char c = remarks[position - 1];
    if (c < '0' || c > '9') return 0.0;
  }
  int wholePounds = 0;
  int hundredths = 0;
  double weight = 0.0;
  UnpackMiscItemWeightFromRemarks(remarks, wholePounds, hundredths, weight);
  return weight;
}

}  // namespace kv
