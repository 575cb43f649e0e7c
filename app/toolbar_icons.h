// The editor's own 16 x 15 toolbar pictures, used where the desktop's icon theme has none.
#pragma once

namespace toolbar_icons {

extern const char* const kNew[];
extern const char* const kOpen[];
extern const char* const kSave[];
extern const char* const kCut[];
extern const char* const kCopy[];
extern const char* const kPaste[];
extern const char* const kPrint[];
extern const char* const kAbout[];

} // namespace toolbar_icons
