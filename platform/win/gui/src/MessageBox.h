// Message boxes that are up, innermost last.
#pragma once

#include <QPointer>
#include <QMessageBox>

#include <vector>

namespace win::gui {

std::vector<QPointer<QMessageBox>>& OpenMessageBoxes();

}  // namespace win::gui
