// The sort choice in the per-user settings.
#include "app/SortChoiceMemory.h"

#include "core/AppContext.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "widgets/IdComboBox.h"

void SelectRememberedSortChoice(TIdComboBox &list)
{
    const int at
        = list.findId(ReadSettingInt(AppContext().UserSettingsKey.get(), Setting::SortOrder));
    if (at >= 0)
        list.setCurrentIndex(at);
}

void RememberSortChoices(TIdComboBox &list)
{
    // Only the user's own choices: the program's fillings select the first item.
    QObject::connect(&list, qOverload<int>(&QComboBox::activated), &list, [&list] {
        if (list.currentIndex() >= 0)
            WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::SortOrder,
                            list.currentId());
    });
}
