# Compiles a resource script with llvm-rc and links the .res into a target (to be written).
