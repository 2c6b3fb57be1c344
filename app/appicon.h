#pragma once

// Gives every window of the application the programmer's icon, and names the
// desktop entry the windows belong to, by which a desktop finds that icon too.
// The icon's pictures are read from the program's resources each time a window
// takes them, and kept by none.
void setApplicationIcon();
