/*
 * Builds two dark palettes, starting from a default QPalette and overwriting its colour roles. The
 * general colours go in first and the disabled greys after them, an order that matters because
 * setColor() without a group writes the active, inactive and disabled groups alike. The functions
 * share no state and return the palette by value.
 */
#pragma once

#include <QColor>
#include <QPalette>

// A dark desktop theme: light text on dark windows, buttons and fields.
inline QPalette darkPalette() {
    QPalette palette;
    const QColor window(53, 53, 53);
    const QColor text(230, 230, 230);
    // The first pair spells out its type so that the element type of the list can be deduced; the
    // bare braces after it convert to that type.
    for (const auto& [role, colour] : {std::pair{QPalette::Window, window},
                                       {QPalette::WindowText, text},
                                       {QPalette::Base, QColor(35, 35, 35)},
                                       {QPalette::AlternateBase, window},
                                       {QPalette::Text, text},
                                       {QPalette::Button, window},
                                       {QPalette::ButtonText, text},
                                       {QPalette::ToolTipBase, window},
                                       {QPalette::ToolTipText, text},
                                       {QPalette::Highlight, QColor(42, 130, 218)},
                                       {QPalette::HighlightedText, Qt::black},
                                       {QPalette::Light, QColor(80, 80, 80)},
                                       {QPalette::Midlight, QColor(66, 66, 66)},
                                       {QPalette::Mid, QColor(40, 40, 40)},
                                       {QPalette::Dark, QColor(25, 25, 25)},
                                       {QPalette::Shadow, Qt::black},
                                       {QPalette::PlaceholderText, QColor(140, 140, 140)}}) {
        palette.setColor(role, colour);
    }
    // The loop gave disabled text the same 230 as active text; 127 dims it.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return palette;
}

// qt6ct's stock "darker" colour scheme: white text on near-black windows and
// dark grey buttons and fields, grey (#808080) text where disabled.
inline QPalette darkerPalette() {
    // By colour role, in the order of QPalette::ColorRole.
    const char* const active[] = {"#ffffff", "#424245", "#979797",  "#5e5c5b", "#302f2e", "#4a4947",
                                  "#ffffff", "#ffffff", "#ffffff",  "#3d3d3d", "#222020", "#e7e4e0",
                                  "#12608a", "#f9f9f9", "#0986d3",  "#a70b06", "#5c5b5a", "#ffffff",
                                  "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette palette;
    // The role is also the index into the table: 10 is Window and gives "#222020", 20 is
    // PlaceholderText and gives "#80ffffff", white with an alpha of 0x80.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        // NoRole lies inside the enumeration, at 17. Its table entry is a filler that keeps the
        // later indices aligned.
        if (role != QPalette::NoRole) {
            palette.setColor(static_cast<QPalette::ColorRole>(role), QColor(active[role]));
        }
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return palette;
}
