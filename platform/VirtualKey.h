#pragma once

#include <QFlags>
#include <Qt>

// Key codes and modifier state in the form the window's key handlers take:
// a 16-bit virtual-key code as on Windows (F3 is 0x72), and a set of modifier
// flags. Qt reports keys as Qt::Key values; VirtualKeyFromQt translates.

enum TShiftStateFlag : unsigned {
    ssShift = 0x1,
    ssAlt = 0x2,
    ssCtrl = 0x4,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The virtual-key codes the program and the grid use.
inline constexpr quint16 VK_BACK = 0x08;
inline constexpr quint16 VK_TAB = 0x09;
inline constexpr quint16 VK_RETURN = 0x0D;
inline constexpr quint16 VK_SHIFT = 0x10;
inline constexpr quint16 VK_CONTROL = 0x11;
inline constexpr quint16 VK_MENU = 0x12;
inline constexpr quint16 VK_ESCAPE = 0x1B;
inline constexpr quint16 VK_SPACE = 0x20;
inline constexpr quint16 VK_PRIOR = 0x21;
inline constexpr quint16 VK_NEXT = 0x22;
inline constexpr quint16 VK_END = 0x23;
inline constexpr quint16 VK_HOME = 0x24;
inline constexpr quint16 VK_LEFT = 0x25;
inline constexpr quint16 VK_UP = 0x26;
inline constexpr quint16 VK_RIGHT = 0x27;
inline constexpr quint16 VK_DOWN = 0x28;
inline constexpr quint16 VK_INSERT = 0x2D;
inline constexpr quint16 VK_DELETE = 0x2E;
inline constexpr quint16 VK_F1 = 0x70;
inline constexpr quint16 VK_F3 = 0x72;
inline constexpr quint16 VK_F12 = 0x7B;

// The virtual-key code of a Qt key, or 0 for a key that has none (the key
// handlers are then not told of it).
quint16 VirtualKeyFromQt(int qtKey);

// The modifier flags of a Qt modifier set.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers);
