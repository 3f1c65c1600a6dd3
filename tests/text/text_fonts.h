// What the text tests expect of the machine's fonts: the faces the reference
// mapped its names to, checked before a case relies on them.
#pragma once

#include <string>

namespace text_test {

// The family a name resolves to with fonts-liberation2 and fonts-dejavu-core
// ("Arial" gives "Liberation Sans"); the fallback's family for any other name.
std::string familyFor(const std::string& name);

// Fails the current test (fatally) unless Liberation Sans, Serif, Mono and
// DejaVu Sans are what their Windows names resolve to, each with italic,
// bold and bold italic faces of its own (DejaVu Sans's come from
// fonts-dejavu-extra).
void requireReferenceFaces();

} // namespace text_test
