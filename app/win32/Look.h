// The application's look on Windows, the same as the Qt view's: its colours, its fonts by role
// (made for the window's DPI, since the manifest declares per-monitor awareness and GDI scales
// nothing by itself), and the owner-drawn buttons in their four looks. A control's role follows
// from its ID, so every screen's template gets its fonts and colours in one place.
#pragma once

#include <windows.h>

#include <array>

namespace ov::app::win32::look {

inline constexpr COLORREF kPurple = RGB(109, 40, 106);        // headlines, current row, title band
inline constexpr COLORREF kPurpleDark = RGB(84, 31, 82);      // a pressed button
inline constexpr COLORREF kPurpleLight = RGB(176, 106, 173);  // the focus ring
inline constexpr COLORREF kPressedWhite = RGB(235, 225, 235);
inline constexpr COLORREF kDescription = RGB(109, 110, 113);  // descriptions and field labels
inline constexpr COLORREF kError = RGB(237, 28, 36);          // error messages
inline constexpr COLORREF kValue = RGB(88, 89, 91);           // hints and information values
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kListBackground = RGB(240, 241, 241);
inline constexpr COLORREF kRowOdd = RGB(229, 229, 229);
inline constexpr COLORREF kRowEven = RGB(178, 178, 178);
inline constexpr COLORREF kSelectedRow = RGB(205, 160, 203);

// What a control shows, which sets its font and colour.
enum class Role {
  Body,              // the dialog's own texts: value grey, 9 pt
  Title,             // the title band: white, 16 pt bold
  Headline,          // purple, 14 pt bold
  Text,              // description grey, 12 pt
  FieldLabel,        // description grey, 9 pt bold
  CodeTitle,         // description grey, 11 pt bold
  Value,             // value grey, 9 pt
  Seconds,           // value grey, 9 pt bold
  InformationLabel,  // value grey, 9 pt bold
  Hint,              // value grey, 8 pt bold
  Small,             // value grey, 8 pt
  Error,             // red, 9 pt
  Field,             // edit boxes: black, 12 pt
  Button,            // buttons and the token list: 9 pt bold
  Count
};

// The role of a control of any screen by its ID.
Role RoleOf(int controlId);
COLORREF ColourOf(Role role);

// The role fonts for one DPI.
class Fonts {
 public:
  explicit Fonts(UINT dpi);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  UINT dpi() const { return m_dpi; }
  HFONT font(Role role) const { return m_fonts[static_cast<int>(role)]; }
  // A font of `points` for one screen's own needs (the passcode's size); the caller deletes it.
  HFONT make(int points, bool bold) const;

 private:
  UINT m_dpi;
  std::array<HFONT, static_cast<int>(Role::Count)> m_fonts{};
};

// The fonts of the window's DPI (made once per DPI and kept for the process).
const Fonts& FontsFor(HWND window);
// Pixels of `points` at the window's DPI.
int PointsToPixels(HWND window, int points);

// Every child control of `dialog` gets its role's font; push buttons become owner-drawn in the
// Primary (default button) or Secondary look; statics keep their text as accessible names.
void Apply(HWND dialog);
// The fill of a static of `role` on a white screen: sets the colours on `dc`, returns the brush.
HBRUSH StaticColours(HDC dc, Role role, COLORREF background = kWhite);
// A solid brush of `colour`, kept for the process.
HBRUSH BrushOf(COLORREF colour);

// Title: a framed text on the title band; Menu: the same frame around three dots (its window text
// is its accessible name); Icon: an icon on the side bar's black.
enum class ButtonLook { Primary, Secondary, Title, Menu, Icon };

// Makes `button` owner-drawn in `look`; an icon button draws OV_PNG_ icon `iconId` (its window
// text stays its accessible name and tooltip).
void MakeOwnerDrawn(HWND button, ButtonLook look, int iconId = 0);
void SetIcon(HWND button, int iconId);
// Draws an owner-drawn button of Apply or MakeOwnerDrawn; false for any other item.
bool DrawButton(const DRAWITEMSTRUCT& item);
// Enter on an owner-drawn button presses it (the dialog manager knows only its own push
// buttons as default buttons); true when `control` was one.
bool PressOnEnter(HWND control);

// Tooltips for the icon buttons of `dialog` (their window texts).
void AddTooltips(HWND dialog);
// Answers a tooltip's request for its text with the tool's window text, which is its accessible
// name too; false for any other notification.
bool AnswerTooltip(NMHDR& header);

}  // namespace ov::app::win32::look
