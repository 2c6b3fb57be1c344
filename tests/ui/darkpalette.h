/*
 * Hands the caller one ready QPalette, built in two passes: a table of role and colour pairs is
 * written first, then three text roles are dimmed for disabled widgets. The function is inline, so
 * several sources may include it without a duplicate definition.
 */
#pragma once

#include <QColor>
#include <QPalette>

// A dark desktop theme: light text on dark windows, buttons and fields.
inline QPalette darkPalette() {
    QPalette palette;
    const QColor window(53, 53, 53);
    const QColor text(230, 230, 230);
    // The first entry spells out std::pair because the element type of the list is deduced from
    // it; the bare braces after it, and Qt::black, convert to that type.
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
        // Without a group, setColor writes the role for active, inactive and disabled widgets
        // alike.
        palette.setColor(role, colour);
    }
    // Has to come after the loop, which would otherwise put 230 back over these greys.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return palette;
}
