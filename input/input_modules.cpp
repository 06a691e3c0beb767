#include "input/input_modules.h"

#include "input/character.h"
#include "input/editor.h"
#include "input/notice.h"
#include "input/numview.h"
#include "input/text.h"
#include "input/textview.h"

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
