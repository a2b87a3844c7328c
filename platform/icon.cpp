// Icon files: reading them and finding tool types in them.
