#include "input/input_modules.h"

#include "input/editing/character.h"
#include "input/editing/editor.h"
#include "input/notice/notice.h"
#include "input/editing/numview.h"
#include "input/text/text.h"
#include "input/editing/textview.h"

namespace input {

void registerInputModules() {
    kernel::registerModule(kTextviewModule, &textviewDescriptor);
    kernel::registerModule(kTextModule, &textDescriptor);
    kernel::registerModule(kEditorModule, &editorDescriptor);
    kernel::registerModule(kCharacterModule, &characterDescriptor);
    kernel::registerModule(kNumviewModule, &numviewDescriptor);
    kernel::registerModule(kNoticeModule, &noticeDescriptor);
}

}  // namespace input
