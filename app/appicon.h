#pragma once

// Gives every window of the application the programmer's icon, and names the
// desktop entry the windows belong to, by which a desktop finds that icon too.
// The icon holds its two pictures, read from the program's resources.
void setApplicationIcon();
