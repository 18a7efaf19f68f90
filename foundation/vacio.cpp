// Keeps the library buildable while a folder is empty.
