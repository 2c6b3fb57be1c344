#pragma once

// Gives every window of the application the programmer's icon, and names the
// desktop entry the windows belong to, by which a desktop finds that icon too.
void setApplicationIcon();
