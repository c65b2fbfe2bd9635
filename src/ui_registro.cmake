# Files of this part of the user interface, added to corvana_ui.
