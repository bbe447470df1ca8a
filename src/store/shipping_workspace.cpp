/*
 * Gives a new workspace the current day, without its time, as shipment date.
 */
#include "store/shipping_workspace.h"

#include "shared/day_length.h"

namespace kv {

TDateTime ShippingWorkspace::TodayAtStart() {
  TDateTime now = Now();
  // Adding a day before the second modulo keeps the remainder from being negative, so a count
  // below zero also goes back to the start of its day.
  now.Milliseconds -= ((now.Milliseconds % kMillisecondsPerDay) + kMillisecondsPerDay) % kMillisecondsPerDay;
  return now;
}

}  // namespace kv
