/*
 * Splits dialog initialisation data into records of control id, message and bytes, which
 * CWnd::ExecuteDlgInit acts on.
 */
#include "ByteReader.h"

#include "win/resources.h"

namespace win {

std::optional<std::vector<DlgInitRecord>> ParseDlgInit(Bytes data)
{
    detail::ByteReader in(data);
    std::vector<DlgInitRecord> records;
    for (;;) {
        const std::uint16_t controlId = in.U16();
        if (!in.Ok()) {
            return std::nullopt;   // no closing zero
        }
        // A zero id is the only successful end: two zero bytes give an empty list, while empty
        // input fails.
        if (controlId == 0) {
            return records;
        }
        DlgInitRecord r;
        r.controlId = controlId;
        r.message = in.U16();
        const std::uint32_t length = in.U32();
        Bytes text = in.Take(length);
        if (!in.Ok()) {
            return std::nullopt;
        }
        r.data.assign(text.begin(), text.end());
        records.push_back(std::move(r));
    }
}

}  // namespace win
