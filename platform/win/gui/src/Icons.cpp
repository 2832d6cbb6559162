/*
 * Turns the program's numbered icon groups into icon handles, and handles back into toolkit
 * pictures. LoadIconW passes the number to the one shared table, which decodes the group on its
 * first successful load and keeps the images. The handle is the address of that kept record, so it
 * stays good as long as the table does, and ToQIcon finds the record by comparing addresses.
 */
#include "Icons.h"

#include <QPixmap>

#include "win/resources.h"
#include "win/window.h"

namespace win::gui {

IconTable& IconTable::Instance()
{
    static IconTable table;
    return table;
}

HICON IconTable::LoadGroup(std::uint16_t id)
{
    // Repeated loads of an id give the same handle. A failed load is not stored, so the next call
    // searches the resources again.
    if (auto it = m_byGroup.find(id); it != m_byGroup.end()) {
        return reinterpret_cast<HICON>(it->second.get());
    }
    const ResourceTable& resources = ModuleResources();
    const ResourceEntry* groupEntry = resources.Find(RT_GROUP_ICON_ID, id);
    if (groupEntry == nullptr) {
        return nullptr;
    }
    const std::optional<IconGroup> group = ParseIconGroup(groupEntry->data);
    if (!group) {
        return nullptr;
    }
    auto icon = std::make_unique<Icon>();
    for (const IconGroupEntry& entry : group->entries) {
        // The image in the group's own language comes first; one in any language will do when that
        // is missing.
        const ResourceEntry* imageEntry = resources.Find(RT_ICON_ID, entry.id, groupEntry->language);
        if (imageEntry == nullptr) {
            imageEntry = resources.Find(RT_ICON_ID, entry.id);
        }
        if (imageEntry == nullptr) {
            continue;
        }
        std::optional<IconImage> image = DecodeIconImage(imageEntry->data);
        // An image that cannot be used is skipped, so the rest of the group still loads. The size
        // test keeps the copy below inside argb: 32 by 32 needs exactly 1024 values.
        if (!image || image->width <= 0 || image->height <= 0 ||
            image->argb.size() != static_cast<std::size_t>(image->width) * image->height) {
            continue;
        }
        QImage qimage(image->width, image->height, QImage::Format_ARGB32);
        for (int y = 0; y < image->height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(qimage.scanLine(y));
            for (int x = 0; x < image->width; ++x) {
                line[x] = image->argb[static_cast<std::size_t>(y) * image->width + x];
            }
        }
        icon->images.push_back(std::move(qimage));
    }
    if (icon->images.empty()) {
        return nullptr;
    }
    HICON handle = reinterpret_cast<HICON>(icon.get());
    // Moving the unique_ptr leaves the Icon where it is, so the handle taken above stays right.
    m_byGroup.emplace(id, std::move(icon));
    return handle;
}

QIcon IconTable::ToQIcon(HICON handle) const
{
    // The handle is only compared, not followed, so an unknown value does no harm here.
    for (const auto& [id, icon] : m_byGroup) {
        if (reinterpret_cast<HICON>(icon.get()) == handle) {
            QIcon result;
            for (const QImage& image : icon->images) {
                result.addPixmap(QPixmap::fromImage(image));
            }
            return result;
        }
    }
    return {};
}

}  // namespace win::gui

HICON LoadIconW(HINSTANCE, LPCWSTR lpIconName)
{
    if (!IS_INTRESOURCE(lpIconName)) {
        return nullptr;  // the program names its icons by number only
    }
    return win::gui::IconTable::Instance().LoadGroup(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(lpIconName)));
}
