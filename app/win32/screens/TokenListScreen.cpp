/*
 * Presents the TokenListModel as a two-column report list view whose rows the screen paints
 * itself. The constructor sets the row height with an empty image list, names the list, and sizes
 * a name column and a narrow arrow column. refresh rebuilds every item only when the model's
 * readings count differs from the one last drawn, then selects the current row. drawRow paints
 * each row's stripe or selection colour, the optional state icon, the name and the arrow. OnNotify
 * answers custom draw, and turns a click or Enter into the model's row choice.
 */
#include "app/win32/screens/TokenListScreen.h"

#include <commctrl.h>

#include <string>

#include "app/core/screens/TokenListModel.h"
#include "app/win32/Icons.h"
#include "app/win32/Look.h"
#include "app/win32/resource.h"
#include "ov_icon_ids.h"

namespace ov::app::win32 {

using Model = TokenListModel;

TokenListScreen::TokenListScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_TOKEN_LIST, std::make_unique<Model>(), parent) {
  HWND list = item(IDC_TOKEN_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  ListView_SetBkColor(list, look::kListBackground);
  // A list view's rows are as high as its small images: an empty image list of 15 dialog units
  // gives them the height of the other views' rows.
  RECT row{0, 0, 1, 15};
  MapDialogRect(hwnd(), &row);
  // The images are 1 pixel wide and as high as the mapped 15 units, with room for 0 images and a
  // growth step of 1.
  m_rowHeight = ImageList_Create(1, row.bottom, ILC_COLOR32, 0, 1);
  ListView_SetImageList(list, m_rowHeight, LVSIL_SMALL);
  // The list's accessible name is its window text.
  SetWindowTextW(list, Wide(Text::Of(kStrTokenList)).c_str());
  RECT area{};
  GetClientRect(list, &area);
  // The arrow column is 14 dialog units wide. The name column takes the rest less a vertical
  // scroll bar's width, so the two still fit when that bar appears. For example, 300 px − 21 − 17
  // gives 262 px.
  RECT arrow{0, 0, 14, 0};
  MapDialogRect(hwnd(), &arrow);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = area.right - arrow.right - GetSystemMetrics(SM_CXVSCROLL);
  ListView_InsertColumn(list, 0, &column);
  column.cx = arrow.right;
  ListView_InsertColumn(list, 1, &column);
}

TokenListScreen::~TokenListScreen() {
  if (m_rowHeight != nullptr) ImageList_Destroy(m_rowHeight);
}

COLORREF TokenListScreen::background() const { return look::kListBackground; }

void TokenListScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  // m_readingDrawn starts at -1, so the first refresh draws any non-negative reading count.
  if (model.readings() == m_readingDrawn) return;
  m_readingDrawn = model.readings();
  HWND list = item(IDC_TOKEN_LIST);
  ListView_DeleteAllItems(list);
  int index = 0;
  for (const Model::Row& row : model.rows()) {
    std::wstring name = FromUtf8(row.shownName);
    LVITEMW entry{};
    entry.mask = LVIF_TEXT;
    entry.iItem = index;
    // pszText points into name, which lives until the insert returns. LVIF_TEXT makes the list
    // view copy the string.
    entry.pszText = name.data();
    ListView_InsertItem(list, &entry);
    // The array is writable because ListView_SetItemText takes a non-const pointer.
    wchar_t arrow[] = L">";
    ListView_SetItemText(list, index, 1, arrow);
    ++index;
  }
  // A negative current row leaves nothing selected.
  if (model.currentRow() >= 0) {
    ListView_SetItemState(list, model.currentRow(), LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void TokenListScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  if (show) {
    ModelOf<Model>(*this).OnShown();
    refresh();
  }
}

int TokenListScreen::initialFocus() const {
  return ModelOf<Model>(*this).rows().empty() ? 0 : IDC_TOKEN_LIST;
}

LRESULT TokenListScreen::drawRow(NMLVCUSTOMDRAW& draw) const {
  // Asking for item notifications at prepaint is what brings each row back through this function.
  // Other stages keep the default drawing.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const auto& rows = ModelOf<Model>(*this).rows();
  const int index = static_cast<int>(draw.nmcd.dwItemSpec);
  // Items without a matching model row, such as between a model change and a rebuild, are left to
  // default drawing.
  if (index < 0 || index >= static_cast<int>(rows.size())) return CDRF_DODEFAULT;
  const Model::Row& row = rows[static_cast<std::size_t>(index)];
  HWND list = draw.nmcd.hdr.hwndFrom;
  HDC dc = draw.nmcd.hdc;
  RECT box{};
  ListView_GetItemRect(list, index, &box, LVIR_BOUNDS);

  const bool current = ListView_GetItemState(list, index, LVIS_SELECTED) != 0;
  // The stripe counts from 1: index 0 gives 1, which is kRowOdd; index 1 gives 2, which is
  // kRowEven.
  COLORREF fill = (index + 1) % 2 == 1 ? look::kRowOdd : look::kRowEven;
  COLORREF text = look::kBlack;
  if (current) {
    fill = look::kPurple;
    text = look::kWhite;
  }
  FillRect(dc, &box, look::BrushOf(fill));

  // There is a 3-unit left padding. The 14 units on the right match the arrow column's width set
  // in the constructor.
  RECT unit{3, 0, 14, 0};
  MapDialogRect(hwnd(), &unit);
  RECT area{box.left + unit.left, box.top, box.right - unit.right, box.bottom};
  if (row.image == Model::kNotActivated || row.image == Model::kLocked) {
    // The icon is a square 6 px shorter than the row, 3 px from its top. A 24 px row gives an 18
    // px icon.
    const int side = box.bottom - box.top - 6;
    const RECT image{area.left, box.top + 3, area.left + side, box.top + 3 + side};
    DrawIcon(dc, row.image == Model::kLocked ? OV_PNG_LOCKED : OV_PNG_NOT_ACTIVATED, image, side);
    area.left = image.right + unit.left;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const std::wstring name = FromUtf8(row.shownName);
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &area,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  RECT arrow{box.right - unit.right, box.top, box.right, box.bottom};
  DrawTextW(dc, L">", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The focus rectangle appears only on the focused item, and only while the list itself has the
  // keyboard focus.
  if (GetFocus() == list && (ListView_GetItemState(list, index, LVIS_FOCUSED) != 0)) {
    DrawFocusRect(dc, &box);
  }
  // Skipping the default drawing keeps the list view from painting over the row drawn here.
  return CDRF_SKIPDEFAULT;
}

bool TokenListScreen::OnNotify(const NMHDR& header) {
  if (header.idFrom != IDC_TOKEN_LIST) return false;
  if (header.code == NM_CUSTOMDRAW) {
    // A dialog answers a notification through its message result.
    const LRESULT result =
        drawRow(const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header)));
    SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, result);
    return true;
  }
  int row = -1;
  if (header.code == NM_CLICK) {
    // iItem is -1 when the click lands below the rows, so that click is ignored by the check that
    // follows.
    row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
  } else if (header.code == NM_RETURN) {
    // Enter acts on the focused item, which refresh sets to the current row.
    row = ListView_GetNextItem(header.hwndFrom, -1, LVNI_FOCUSED);
  } else {
    return false;
  }
  if (row < 0) return false;
  ModelOf<Model>(*this).OnLvnItemchangedList1(row);
  return true;
}

}  // namespace ov::app::win32
