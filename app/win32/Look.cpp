/*
 * Gives the Win32 dialogs their look. Each control gets its role's font, chosen from a table of
 * control ids or else by window class. Push buttons become owner-drawn, with their look kept in a
 * window property. Fonts are made per DPI and brushes per colour, and both are kept for the
 * process. DrawButton paints a marked button from its properties, PressOnEnter clicks it, and
 * AddTooltips with AnswerTooltip give icon and menu buttons tips taken from their window text.
 */
#include "app/win32/Look.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "app/win32/Icons.h"
#include "app/win32/resource.h"

namespace ov::app::win32::look {
namespace {

// The Qt view asks for "Helvetica"; Windows' own stand-in for it is Arial.
constexpr wchar_t kFace[] = L"Arial";
// Window properties of an owner-drawn button: its look (plus one, so none reads as zero) and
// its icon's resource ID.
constexpr wchar_t kLookProperty[] = L"OvButtonLook";
constexpr wchar_t kIconProperty[] = L"OvButtonIcon";

// The colour, size in points and weight of a role's text. kStyles is indexed by Role, so its rows
// must follow the enum's order; the static_assert checks only their count.
struct RoleStyle {
  COLORREF colour;
  int points;
  bool bold;
};

constexpr RoleStyle kStyles[] = {
    {kValue, 9, false},         // Body
    {kWhite, 16, true},         // Title
    {kPurple, 14, true},        // Headline
    {kDescription, 12, false},  // Text
    {kDescription, 9, true},    // FieldLabel
    {kDescription, 11, true},   // CodeTitle
    {kValue, 9, false},         // Value
    {kValue, 9, true},          // Seconds
    {kValue, 9, true},          // InformationLabel
    {kValue, 8, true},          // Hint
    {kValue, 8, false},         // Small
    {kError, 9, false},         // Error
    {kBlack, 12, false},        // Field
    {kBlack, 9, true},          // Button
};
static_assert(std::size(kStyles) == static_cast<std::size_t>(Role::Count));

// Roles by control id. FindRole takes the first match; ids not listed fall back to their window
// class in RoleOfControl, or to Body in RoleOf.
constexpr std::pair<int, Role> kRoles[] = {
    {IDC_TITLE, Role::Title},
    {IDC_HEADLINE, Role::Headline},
    {IDC_TEXT, Role::Text},
    {IDC_ERROR, Role::Error},
    {IDC_CODE_HEADLINE, Role::Headline},
    {IDC_CODE_TITLE, Role::CodeTitle},
    {IDC_NEXT_LABEL, Role::Value},
    {IDC_SECONDS, Role::Seconds},
    {IDC_SECONDS_LABEL, Role::Value},
    {IDC_CLOCK_NOTE, Role::Hint},
    {IDC_HINT, Role::Hint},
    {IDC_CLIPBOARD_NOTE, Role::Hint},
    {IDC_PIN_HEADLINE, Role::Headline},
    {IDC_FIELD_LABEL, Role::FieldLabel},
    {IDC_FIELD, Role::Field},
    {IDC_PIN_HINT, Role::Hint},
    {IDC_MESSAGE, Role::Error},
    {IDC_TOKEN_LIST, Role::Button},
    {IDC_ENROLL_HEADLINE, Role::Headline},
    {IDC_ENROLL_TEXT, Role::Text},
    {IDC_NAME_HEADLINE, Role::Headline},
    {IDC_NAME_LABEL, Role::FieldLabel},
    {IDC_NAME_ERROR, Role::Error},
    {IDC_CRED_HEADLINE, Role::Headline},
    {IDC_FIRST_LABEL, Role::FieldLabel},
    {IDC_SECOND_LABEL, Role::FieldLabel},
    {IDC_RULE, Role::Hint},
    {IDC_QUESTION, Role::Text},
    {IDC_STATUS, Role::Text},
    {IDC_CRED_ERROR, Role::Error},
    {IDC_APP_TITLE, Role::Headline},
    {IDC_TOKEN_TITLE, Role::Headline},
    {IDC_COPYRIGHT, Role::Small},
    {IDC_VERSION_LABEL, Role::InformationLabel},
    {IDC_MODE_LABEL, Role::InformationLabel},
    {IDC_POLICY_LABEL, Role::InformationLabel},
    {IDC_LEVEL_LABEL, Role::InformationLabel},
    {IDC_PIN_SET_LABEL, Role::InformationLabel},
    {IDC_SERIAL_LABEL, Role::InformationLabel},
    // The information's values are read-only edit boxes, so they can be selected and copied.
    {IDC_VERSION, Role::Value},
    {IDC_MODE, Role::Value},
    {IDC_POLICY, Role::Value},
    {IDC_LEVEL, Role::Value},
    {IDC_PIN_SET, Role::Value},
    {IDC_SERIAL, Role::Value},
};

const Role* FindRole(int controlId) {
  for (const auto& [id, role] : kRoles) {
    if (id == controlId) return &role;
  }
  return nullptr;
}

// Reads at most 15 characters of the class name, which is enough for "Button". Only plain and
// default push buttons count; check boxes, radio buttons and group boxes share the class but not
// these type bits.
bool IsPushButton(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  if (lstrcmpiW(className, WC_BUTTONW) != 0) return false;
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// An id in the table wins. Otherwise a Button-class control takes the Button role and an Edit the
// Field role, and anything else ends in RoleOf, which gives Body for an id not in the table.
Role RoleOfControl(HWND control, int id) {
  if (const Role* role = FindRole(id)) return *role;
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  if (lstrcmpiW(className, WC_BUTTONW) == 0) return Role::Button;
  if (lstrcmpiW(className, WC_EDITW) == 0) return Role::Field;
  return RoleOf(id);
}

// Zero means the button was never marked, because MakeOwnerDrawn stores the look plus one.
int LookOf(HWND button) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(button, kLookProperty)));
}

// PS_INSIDEFRAME keeps a wide border inside `box`. When unfilled, the null brush leaves the inside
// as it was. The previous pen and brush are selected back before the pen is deleted.
void RoundBox(HDC dc, const RECT& box, COLORREF fill, bool filled, COLORREF border, int width,
              int radius) {
  HPEN pen = CreatePen(PS_INSIDEFRAME, width, border);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, filled ? BrushOf(fill) : GetStockObject(NULL_BRUSH));
  RoundRect(dc, box.left, box.top, box.right, box.bottom, radius, radius);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

Role RoleOf(int controlId) {
  const Role* role = FindRole(controlId);
  return role != nullptr ? *role : Role::Body;
}

COLORREF ColourOf(Role role) { return kStyles[static_cast<int>(role)].colour; }

// One font per role at this DPI, all made at once; the destructor deletes every one of them.
Fonts::Fonts(UINT dpi) : m_dpi(dpi) {
  for (int role = 0; role < static_cast<int>(Role::Count); ++role) {
    m_fonts[role] = make(kStyles[role].points, kStyles[role].bold);
  }
}

Fonts::~Fonts() {
  for (HFONT font : m_fonts) DeleteObject(font);
}

// A negative height asks for a character height in pixels: 9 points at 96 DPI is MulDiv(9, 96, 72)
// = 12, so the height is -12, and at 144 DPI it is -18.
HFONT Fonts::make(int points, bool bold) const {
  return CreateFontW(-MulDiv(points, static_cast<int>(m_dpi), 72), 0, 0, 0,
                     bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, kFace);
}

// A null window or a DPI of 0 falls back to 96, USER_DEFAULT_SCREEN_DPI. Each DPI's fonts are made
// once and never freed, so the returned reference stays valid for the process.
const Fonts& FontsFor(HWND window) {
  UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
  if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
  // Used on the window's thread only.
  static std::map<UINT, std::unique_ptr<Fonts>> made;
  auto& fonts = made[dpi];
  if (!fonts) fonts = std::make_unique<Fonts>(dpi);
  return *fonts;
}

// MulDiv rounds: 1 point is 1 pixel at 96 DPI (1.33 rounded) and 2 pixels at 144 DPI.
int PointsToPixels(HWND window, int points) {
  return MulDiv(points, static_cast<int>(FontsFor(window).dpi()), 72);
}

// One brush per colour, made on first use and never deleted, so callers must not delete the brush
// they get.
HBRUSH BrushOf(COLORREF colour) {
  static std::map<COLORREF, HBRUSH> brushes;
  HBRUSH& brush = brushes[colour];
  if (brush == nullptr) brush = CreateSolidBrush(colour);
  return brush;
}

// Walks only the dialog's direct children, giving each its role's font without a redraw.
void Apply(HWND dialog) {
  const Fonts& fonts = FontsFor(dialog);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.font(RoleOfControl(child, id))),
                 FALSE);
    // Only unmarked push buttons become owner-drawn: a default push button as Primary, any other
    // as Secondary. A button that already has a look keeps it, so Apply can run again.
    if (IsPushButton(child) && LookOf(child) == 0) {
      const bool primary = (GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      MakeOwnerDrawn(child, primary ? ButtonLook::Primary : ButtonLook::Secondary);
    }
  }
}

// Sets the role's text colour and the given background on `dc`, and returns the cached brush of
// that background.
HBRUSH StaticColours(HDC dc, Role role, COLORREF background) {
  SetTextColor(dc, ColourOf(role));
  SetBkColor(dc, background);
  return BrushOf(background);
}

// Replacing the type bits with BS_OWNERDRAW makes Windows send WM_DRAWITEM to the parent, where
// DrawButton paints the button. Storing the look plus one keeps a stored zero for unmarked
// buttons.
void MakeOwnerDrawn(HWND button, ButtonLook look, int iconId) {
  LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
  style = (style & ~LONG_PTR{BS_TYPEMASK}) | BS_OWNERDRAW;
  SetWindowLongPtrW(button, GWL_STYLE, style);
  SetPropW(button, kLookProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(look) + 1));
  SetIcon(button, iconId);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FontsFor(button).font(Role::Button)),
               FALSE);
}

// An iconId of 0 means no icon. The invalidation shows the new icon on the next paint.
void SetIcon(HWND button, int iconId) {
  SetPropW(button, kIconProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(iconId)));
  InvalidateRect(button, nullptr, FALSE);
}

// Returns false for anything but a marked owner-drawn button, leaving it to the caller. Line width
// and corner radius follow the DPI: at 144 DPI a line is 2 pixels and the radius 12, at 96 DPI 1
// and 8.
bool DrawButton(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON || LookOf(item.hwndItem) == 0) return false;
  const auto look = static_cast<ButtonLook>(LookOf(item.hwndItem) - 1);
  HDC dc = item.hDC;
  const RECT box = item.rcItem;
  const bool down = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;
  const HWND window = item.hwndItem;
  const int line = std::max(1, PointsToPixels(window, 1));
  const int radius = PointsToPixels(window, 6);

  // An icon button fills black and draws a rounded frame only when focused and enabled, filled
  // only while pressed. The icon is centred in a square that leaves room for the frame.
  if (look == ButtonLook::Icon) {
    FillRect(dc, &box, BrushOf(kBlack));
    if (focused && enabled) {
      RoundBox(dc, box, RGB(60, 20, 58), down, kPurpleLight, line + 1, radius);
    }
    // A 40 by 32 box with 1-pixel lines gives a side of 32 - 4 - 4 = 24.
    const int side = std::min(box.right - box.left, box.bottom - box.top) - 4 * line - 4;
    const int icon = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(window, kIconProperty)));
    if (icon != 0) DrawIcon(dc, icon, box, side, enabled ? 255 : 77);
    return true;
  }

  COLORREF fill = kPurple;
  COLORREF text = kWhite;
  COLORREF border = kPurple;
  bool filled = true;
  switch (look) {
    case ButtonLook::Primary:
      fill = down ? kPurpleDark : kPurple;
      border = focused ? kPurpleLight : fill;
      break;
    case ButtonLook::Secondary:
      fill = down ? kPressedWhite : kWhite;
      text = kPurple;
      border = focused ? kPurpleDark : kPurple;
      break;
    case ButtonLook::Title:
    case ButtonLook::Menu:
      // The band behind it is the main window's to draw.
      filled = down;
      fill = kPurpleDark;
      border = focused ? kWhite : RGB(170, 130, 168);
      break;
    case ButtonLook::Icon:
      break;
  }
  const bool onBand = look == ButtonLook::Title || look == ButtonLook::Menu;
  // Being disabled overrides the colours chosen above. Off the band the box is filled with
  // kRowEven, with a matching border and white text; on the band it stays unfilled, with text and
  // border in one colour.
  if (!enabled) {
    filled = !onBand;
    fill = kRowEven;
    text = onBand ? RGB(170, 130, 168) : kWhite;
    border = onBand ? text : fill;
  }
  // Buttons on the band leave their background alone; the others first paint the corners outside
  // the rounded box white.
  if (!onBand) FillRect(dc, &box, BrushOf(kWhite));
  // The border is twice the line width while focused.
  RoundBox(dc, box, fill, filled, border, focused ? 2 * line : line, radius);

  if (look == ButtonLook::Menu) {
    // Three dots, one above the other, drawn rather than taken from a font that may lack them.
    const int dot = std::max(2, PointsToPixels(window, 2));
    const int x = (box.left + box.right - dot) / 2;
    const int middle = (box.top + box.bottom - dot) / 2;
    HGDIOBJ oldBrush = SelectObject(dc, BrushOf(text));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int step = -1; step <= 1; ++step) {
      const int y = middle + step * 2 * dot;
      Ellipse(dc, x, y, x + dot + 1, y + dot + 1);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    return true;
  }

  // The label is read into 128 characters, so a longer one is cut. DT_NOPREFIX shows an ampersand
  // as itself rather than as an underline.
  wchar_t label[128] = {};
  GetWindowTextW(window, label, 128);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT area = box;
  DrawTextW(dc, label, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  return true;
}

// Clicks only an enabled button marked by MakeOwnerDrawn. It returns false for null, unmarked or
// disabled controls, so the caller can handle Enter itself.
bool PressOnEnter(HWND control) {
  if (control == nullptr || LookOf(control) == 0 || !IsWindowEnabled(control)) return false;
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

// Makes one tooltip window owned by the dialog, and gives only icon and menu buttons a tool. Each
// tool is identified by the button's handle and subclassed, so the tooltip sees the button's mouse
// messages. If the tooltip window cannot be made, no tips are added.
void AddTooltips(HWND dialog) {
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  if (tips == nullptr) return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int look = LookOf(child);
    if (look != static_cast<int>(ButtonLook::Icon) + 1 &&
        look != static_cast<int>(ButtonLook::Menu) + 1) {
      continue;
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    // Asked for when shown, so a button's changed text (add or rename) is the tip's too.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Because of TTF_IDISHWND, idFrom is the button's handle; its current text is copied into the
// notification's own buffer, cut to that buffer's size. Any other notification returns false for
// the caller to handle.
bool AnswerTooltip(NMHDR& header) {
  if (header.code != TTN_GETDISPINFOW) return false;
  auto& tip = reinterpret_cast<NMTTDISPINFOW&>(header);
  GetWindowTextW(reinterpret_cast<HWND>(header.idFrom), tip.szText,
                 static_cast<int>(std::size(tip.szText)));
  tip.lpszText = tip.szText;
  return true;
}

}  // namespace ov::app::win32::look
