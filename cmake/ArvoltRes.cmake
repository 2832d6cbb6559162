# arvolt_embed_res(<target> <rc file> [DEPENDS <file>...])
#
# Compiles a resource script with llvm-rc into a .res in the build tree and
# links it into <target>: a generated assembler file pulls the .res in with
# .incbin between the symbols arvolt_res_begin and arvolt_res_end, which
# win::ModuleResources() reads. A target that does not call this still links;
# it then has no resources.
#
# llvm-rc takes an argument that begins with a slash for an option, so an
# absolute path such as /data/... or /usr/... would read as /D or /U: the
# options are written with a dash and the script is named relative to its
# folder, where the compiler runs.
#
# The script is read as UTF-8. Its own folder, res/ and platform/win/include
# are on its include path; the headers and icons beside it, res/resource.h,
# winuser.h and any DEPENDS files are dependencies of the .res.

find_program(ARVOLT_LLVM_RC NAMES llvm-rc llvm-rc-14 llvm-rc-15 llvm-rc-16 llvm-rc-17 llvm-rc-18 llvm-rc-19)

set(ARVOLT_RES_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/win/include)
set(ARVOLT_RES_DIR ${CMAKE_CURRENT_LIST_DIR}/../res)
cmake_path(NORMAL_PATH ARVOLT_RES_INCLUDE_DIR)
cmake_path(NORMAL_PATH ARVOLT_RES_DIR)

function(arvolt_embed_res target rc_file)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  if(NOT ARVOLT_LLVM_RC)
    message(FATAL_ERROR "llvm-rc not found: install the llvm package")
  endif()

  cmake_path(ABSOLUTE_PATH rc_file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  cmake_path(GET rc_file PARENT_PATH rc_dir)
  cmake_path(GET rc_file STEM rc_stem)
  cmake_path(GET rc_file FILENAME rc_name)

  file(GLOB rc_side_files CONFIGURE_DEPENDS ${rc_dir}/*.h ${rc_dir}/*.ico)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_res)
  set(res_file ${out_dir}/${rc_stem}.res)
  set(asm_file ${out_dir}/${rc_stem}_res.s)

  add_custom_command(
    OUTPUT ${res_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${ARVOLT_LLVM_RC} -nologo -C 65001
            -I ${rc_dir} -I ${ARVOLT_RES_DIR} -I ${ARVOLT_RES_INCLUDE_DIR}
            -FO ${res_file} ${rc_name}
    WORKING_DIRECTORY ${rc_dir}
    DEPENDS ${rc_file} ${rc_side_files} ${ARVOLT_RES_DIR}/resource.h
            ${ARVOLT_RES_INCLUDE_DIR}/winuser.h ${ARG_DEPENDS}
    COMMENT "Compiling resources ${rc_stem}.rc for ${target}"
    VERBATIM)

  file(CONFIGURE OUTPUT ${asm_file} CONTENT [[
    .section .rodata
    .balign 16
    .globl arvolt_res_begin
    .type arvolt_res_begin, @object
arvolt_res_begin:
    .incbin "@res_file@"
    .globl arvolt_res_end
    .type arvolt_res_end, @object
arvolt_res_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
]] @ONLY)

  set_source_files_properties(${asm_file} PROPERTIES
    LANGUAGE ASM
    OBJECT_DEPENDS ${res_file})
  # The custom command's output must belong to a target of this directory.
  add_custom_target(${target}_res DEPENDS ${res_file})
  add_dependencies(${target} ${target}_res)
  target_sources(${target} PRIVATE ${asm_file})
endfunction()
