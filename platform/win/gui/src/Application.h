// The toolkit application behind every window, created on first need.
#pragma once

class QApplication;

namespace win::gui {

QApplication& EnsureApplication();

}  // namespace win::gui
