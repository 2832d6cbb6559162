// Icons loaded from the program's icon groups, shared for the process's life.
#pragma once

#include <QImage>
#include <QIcon>

#include <map>
#include <memory>
#include <vector>

#include "windows.h"

namespace win::gui {

class IconTable {
public:
    static IconTable& Instance();

    HICON LoadGroup(std::uint16_t id);
    // An empty icon for an unknown handle.
    QIcon ToQIcon(HICON icon) const;

private:
    struct Icon {
        std::vector<QImage> images;  // kept as images: they need no running application
    };
    std::map<std::uint16_t, std::unique_ptr<Icon>> m_byGroup;
};

}  // namespace win::gui
