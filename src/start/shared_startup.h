#pragma once
// The start-up of the shared utilities, run once by every program before
// its application object and any form exist.
namespace kv {

// Fixes the process-wide number format ("." decimal separator, "," thousands
// separator, also for the C library, whatever the locale says) and date
// settings (month/day/year with "/", two-digit years 1980 to 2079), reads
// the operating-system values and sets the default page margins.
void InitializeSharedUtilities();

}  // namespace kv
