// The news story dialog's templates: the design layout (portrait) and one
// that fits a landscape screen, with the same control ids.
#pragma once

constexpr unsigned IDD_NEWS_BODY = 201;
constexpr unsigned IDD_NEWS_BODY_WIDE = 2201;

constexpr int IDC_NEWS_BODY_TEXT = 1024;
constexpr int IDC_NEWS_BODY_MODE = 1026;

// Registers both templates (again: replaced).
void RegisterNewsDialogs();
