// The library's only report of a failure: one line on stderr.
#pragma once

#include <string>
#include <string_view>

namespace zelsdk {

// Text from outside (configuration, device paths) made safe for a terminal:
// control and non-ASCII bytes are escaped and very long texts are cut.
std::string printable(std::string_view text);

// Writes "zelsdk: <subject>: <reason>" as one line in a single write, so that
// lines of concurrent writers never interleave. A stderr that is closed or a
// pipe nobody reads loses the line and nothing else: the call never raises
// SIGPIPE on the process.
void reportFailure(std::string_view subject, std::string_view reason);

}  // namespace zelsdk
