// The graphics folder and the win length, and reading them from the start-up icons.
