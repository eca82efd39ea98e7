#include "app/win32/screens/TokenListScreen.h"

#include <commctrl.h>

#include <string>

#include "app/core/screens/TokenListModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = TokenListModel;

TokenListScreen::TokenListScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_TOKEN_LIST, std::make_unique<Model>(), parent) {
  HWND list = item(IDC_TOKEN_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  // The list's accessible name is its window text.
  SetWindowTextW(list, Wide(Text::Of(kStrTokenList)).c_str());
  RECT area{};
  GetClientRect(list, &area);
  RECT arrow{0, 0, 14, 0};
  MapDialogRect(hwnd(), &arrow);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = area.right - arrow.right - GetSystemMetrics(SM_CXVSCROLL);
  ListView_InsertColumn(list, 0, &column);
  column.cx = arrow.right;
  ListView_InsertColumn(list, 1, &column);
}

void TokenListScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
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
    entry.pszText = name.data();
    ListView_InsertItem(list, &entry);
    wchar_t arrow[] = L">";
    ListView_SetItemText(list, index, 1, arrow);
    ++index;
  }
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

bool TokenListScreen::OnNotify(const NMHDR& header) {
  if (header.idFrom != IDC_TOKEN_LIST) return false;
  int row = -1;
  if (header.code == NM_CLICK) {
    row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
  } else if (header.code == NM_RETURN) {
    row = ListView_GetNextItem(header.hwndFrom, -1, LVNI_FOCUSED);
  } else {
    return false;
  }
  if (row < 0) return false;
  ModelOf<Model>(*this).OnLvnItemchangedList1(row);
  return true;
}

}  // namespace ov::app::win32
