# The code map (docs/ARCHITECTURE.md) held to the build: every target it names must exist.
# Included last, once every folder has defined its targets; writes them to targets.txt.
function(pellmark_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    pellmark_targets_below(${folder} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

pellmark_targets_below(${PROJECT_SOURCE_DIR} pellmark_all_targets)
list(SORT pellmark_all_targets)
list(JOIN pellmark_all_targets "\n" pellmark_target_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/targets.txt CONTENT "${pellmark_target_lines}\n")
add_test(NAME map_targets_exist
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_map_targets.sh
          ${PROJECT_SOURCE_DIR}/docs/ARCHITECTURE.md ${PROJECT_BINARY_DIR}/targets.txt)
set_tests_properties(map_targets_exist PROPERTIES LABELS unit)
