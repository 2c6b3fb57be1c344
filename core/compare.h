#pragma once

#include "describe.h"

#include <string>
#include <vector>

// What differs between two descriptions, one line each in their words, in
// the order of the description: "Output 1, ringing position 17: +421905000311
// → +421905000312", "Input 2, SMS on activation: "Alarm" → (none)", "Status
// SMS interval: 7 → 14 days". The clock is left aside: it is set when sent.
std::vector<std::string> describedDifferences(const Description& before, const Description& after);

// "before → after"; a blank value reads "(none)", a unit both values share is
// said once at the end.
std::string changeText(const std::string& before, const std::string& after);
