// platform/chooser.h: the desktop's folder and file choosers through "zenity", and the folder
// a reveal opens. The argument builders are pure; run_zenity starts the program.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// "zenity --file-selection --directory [--title=..] [--filename=<folder>/]": the trailing
// "/" opens the dialog inside the start folder.
std::vector<std::string> native_folder_chooser_args(std::string_view title, std::string_view start);
// "zenity --file-selection [--save --confirm-overwrite] [--filename=..] [--file-filter=..]".
std::vector<std::string> native_file_chooser_args(bool save, std::string_view file_name,
                                                  std::string_view extensions);

// Runs zenity with the arguments (argv[0] included) and returns what it printed less one
// final line feed; null when it could not start, was cancelled, failed or printed nothing.
// Allocated with malloc, released with native_string_free.
char* run_zenity(const std::vector<std::string>& argv);

// The folder that revealing `path` opens: the path itself when it is a folder, else the part
// before its last "/" ("/" for "/x", "." for a bare name).
std::string native_reveal_folder(std::string_view path, bool is_folder);
