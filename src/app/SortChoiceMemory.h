// SelectRememberedSortChoice and RememberSortChoices: the sort choice kept across runs.
#pragma once

class TIdComboBox;

// Selects the sort choice the user made last, when the list offers it (the text-link mode has
// fewer choices than the car-table mode); otherwise the list stays as filled.
void SelectRememberedSortChoice(TIdComboBox &list);
// Keeps every sort choice the user makes in the per-user settings.
void RememberSortChoices(TIdComboBox &list);
