# AddressSanitizer and UndefinedBehaviorSanitizer: any undefined behaviour
# stops the program (no recovery), and frames are kept for readable
# reports. The sanitizer build (LUMETRA_SANITIZE, scripts/test-sanitized.sh)
# and the fuzz harness (tests/fuzz) take the same.
set(LUMETRA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# lumetra_sanitize(<target>...): compiled and linked with the sanitizers.
function(lumetra_sanitize)
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE ${LUMETRA_SANITIZER_FLAGS})
    endif()
    if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_link_options(${target} PRIVATE ${LUMETRA_SANITIZER_FLAGS})
    endif()
  endforeach()
endfunction()

# lumetra_sanitize_folder(<folder>): every target made in the folder and in
# the folders below it, the program's libraries as much as the tests, so
# that a call between them meets the same checks on both sides. Called
# once every target is made.
function(lumetra_sanitize_folder folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  lumetra_sanitize(${targets})
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    lumetra_sanitize_folder(${subfolder})
  endforeach()
endfunction()
